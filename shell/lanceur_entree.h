#pragma once
// Whether the launcher has an entry point of its own, brivalin_entree
// (shell/lanceur.cpp): where it is written for, x86-64 Linux (its system call
// numbers, registers and ELF directives are theirs). The build links with
// `-e brivalin_entree` exactly when this header defines
// BRIVALIN_ENTREE_PROPRE for the launcher's compiler (a check of the build
// compiles it), so the option never names an entry the launcher lacks.
#if defined(__x86_64__) && defined(__linux__) && defined(__ELF__)
#define BRIVALIN_ENTREE_PROPRE 1
#endif
