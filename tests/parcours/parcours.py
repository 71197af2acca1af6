#!/usr/bin/env python3
"""A person's journey through the designer on a real X display.

Starts its own Xvfb (a free display number chosen by the server), the
openbox window manager and the real program as a process, with private
folders, settings and TCP port, and drives it with xdotool as a user
would, mouse and keyboard only:

  1. opens the Facture model bound to its catalogue;
  2. double-clicks a field: its properties dialog is a window of its own,
     modal, on the screen, frame included; Escape closes it and leaves the
     field as it was;
  3. types A, Tab, B in a frame and saves: the file keeps both letters with
     a tab between them;
  4. types after a field and prints to PDF: what was typed prints in its
     own colours (dark text), not in the editor's field highlight;
  5. makes a new model, quits, answers "Oui" to the save question and
     cancels the name dialog: the program goes on running, model open;
  6. with a field dialog open, tries to close the document behind it (the
     menu must stay shut), closes the dialog with OK (the field as it was),
     then closes the document: no crash, nothing left half-open;
  7. puts bullets on two new lines of a frame through Format > "Puces et
     numéros...", saves, closes the model and opens it again from the
     recent files: the lines keep their bullets;
  8. selects the line of a field label, deletes it with Del, turns the
     field colouring off and saves: no box, and the file has lost that
     field with its label;
  9. inserts three fields through Insertion > Champ, choosing the variable
     in "Liste des variables" by a double click, by a click on
     "Sélectionner" and by Entrée, and types after each: the saved model
     keeps the three words typed (the frame has the keyboard back);
 10. in the options' folder chooser, clicks a sub-folder once: the file
     list shows that folder's files (none for an empty one), not the files
     of the folder left;
 11. two programs open the same model from one folder; the first saves what
     its user typed, then the second: it asks before replacing the first's
     file, and "Non" leaves that file as the first wrote it.

Each step runs in a fresh program (the first two share one). A picture of
the screen is written after every step into the output folder
(NN-step.png); a failed step says which step and which picture, the other
steps still run, and the pass fails at the end.

Usage: parcours.py --programme build/brivalin --sortie build/parcours
       [--modele tests/fixtures/Facture.dbn] [--etape ouvrir|champ|tabulation|
       couleurs|quitter|fermer|puces|champ-supprime|variable|dossier|
       deux-postes ...]
       [--garder]
Needs Xvfb, openbox, xdotool, xprop, xwininfo, the X library and pdftoppm
(scripts/setup).
"""

import argparse
import ctypes
import ctypes.util
import glob
import os
import random
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import zlib

LARGEUR, HAUTEUR = 1024, 768
# The editor's field highlight: white on RGB 0,128,255.
BLEU_CHAMP = (0, 128, 255)


class EchecEtape(Exception):
    pass


# The limit of every wait that only guards against a hang (a window that never
# comes, a program that never answers), in seconds: no speed. On a busy
# machine what takes a second alone has taken more than 20; the delays the
# steps name are what they take alone, the guard is never shorter.
GARDE = 120


def attendre(condition, delai, quoi, pas=0.1, garde=True):
    """Polls condition() until it returns a true value; fails after delai s,
    and never sooner than GARDE unless garde is False (a wait whose end is
    no failure)."""
    if garde:
        delai = max(delai, GARDE)
    fin = time.monotonic() + delai
    while True:
        v = condition()
        if v:
            return v
        if time.monotonic() > fin:
            raise EchecEtape(f"délai dépassé ({delai:g} s) : {quoi}")
        time.sleep(pas)


def attendre_stable(mesure, delai, quoi, pas=0.1):
    """Polls mesure() until it gives the same true value twice in a row (the
    screen drawn and settled); fails after delai s."""
    precedent = [None]

    def pareil():
        v = mesure()
        stable = bool(v) and v == precedent[0]
        precedent[0] = v
        return v if stable else None
    return attendre(pareil, delai, quoi, pas)


# ---------------------------------------------------------------------------
# Pictures: the screen and its windows through the X library, written as
# PNG; PDF pages through pdftoppm.

class Image:
    def __init__(self, largeur, hauteur, rgb):
        self.largeur, self.hauteur, self.rgb = largeur, hauteur, rgb

    def pixel(self, x, y):
        i = (y * self.largeur + x) * 3
        return self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]

    def points(self, test, zone=None):
        """(x, y) of every pixel test(r, g, b) accepts, within zone (x0, y0, x1, y1)."""
        x0, y0, x1, y1 = zone or (0, 0, self.largeur, self.hauteur)
        x0, y0 = max(0, x0), max(0, y0)
        x1, y1 = min(self.largeur, x1), min(self.hauteur, y1)
        rgb, w = self.rgb, self.largeur
        pts = []
        for y in range(y0, y1):
            ligne = y * w
            for x in range(x0, x1):
                i = (ligne + x) * 3
                if test(rgb[i], rgb[i + 1], rgb[i + 2]):
                    pts.append((x, y))
        return pts

    def points_de(self, couleur, zone=None):
        """(x, y) of every pixel of exactly that colour, within zone (x0, y0, x1, y1)."""
        x0, y0, x1, y1 = zone or (0, 0, self.largeur, self.hauteur)
        x0, y0 = max(0, x0), max(0, y0)
        x1, y1 = min(self.largeur, x1), min(self.hauteur, y1)
        motif = bytes(couleur)
        pts = []
        for y in range(y0, y1):
            debut, fin = (y * self.largeur + x0) * 3, (y * self.largeur + x1) * 3
            i = self.rgb.find(motif, debut, fin)
            while i >= 0:
                if (i - debut) % 3 == 0:
                    pts.append((x0 + (i - debut) // 3, y))
                i = self.rgb.find(motif, i + 1, fin)
        return pts

    def coller(self, autre, x, y):
        """Puts another picture on this one, its top left corner at (x, y)."""
        x0, x1 = max(0, x), min(self.largeur, x + autre.largeur)
        if x0 >= x1:
            return
        for ya in range(max(0, -y), autre.hauteur):
            yb = y + ya
            if yb >= self.hauteur:
                break
            i = (yb * self.largeur + x0) * 3
            j = (ya * autre.largeur + x0 - x) * 3
            self.rgb[i:i + (x1 - x0) * 3] = autre.rgb[j:j + (x1 - x0) * 3]

    def png(self, chemin):
        brut = bytearray()
        pas = self.largeur * 3
        for y in range(self.hauteur):
            brut.append(0)
            brut += self.rgb[y * pas:(y + 1) * pas]

        def bloc(genre, donnees):
            return (struct.pack(">I", len(donnees)) + genre + donnees
                    + struct.pack(">I", zlib.crc32(genre + donnees) & 0xFFFFFFFF))

        with open(chemin, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(bloc(b"IHDR", struct.pack(">IIBBBBB", self.largeur, self.hauteur, 8, 2, 0, 0, 0)))
            f.write(bloc(b"IDAT", zlib.compress(bytes(brut), 6)))
            f.write(bloc(b"IEND", b""))


class _XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
                ("obdata", ctypes.c_void_p), ("fonctions", ctypes.c_void_p * 6)]


class _XErrorEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("display", ctypes.c_void_p), ("resourceid", ctypes.c_ulong),
                ("serial", ctypes.c_ulong), ("error_code", ctypes.c_ubyte), ("request_code", ctypes.c_ubyte),
                ("minor_code", ctypes.c_ubyte)]


class FenetreDisparue(EchecEtape):
    """The window captured no longer exists (destroyed)."""


class CaptureX:
    """Pictures taken through the X library itself, of one window and of
    nothing else. xwd walks every window of the screen to find their
    visuals, and any window that closes meanwhile anywhere on the display (a
    menu, the window manager's frame of a dialog going away) kills it with
    BadWindow; here only the window asked for counts: BadWindow means that
    window is gone, nothing else."""

    BAD_WINDOW, BAD_MATCH, BAD_DRAWABLE = 3, 8, 9
    _ERREUR = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.POINTER(_XErrorEvent))

    def __init__(self):
        nom = ctypes.util.find_library("X11") or "libX11.so.6"
        x = ctypes.CDLL(nom)
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_XWindowAttributes)]
        x.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                            ctypes.c_int, ctypes.POINTER(ctypes.c_int),
                                            ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong)]
        x.XGetImage.restype = ctypes.POINTER(_XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XSetErrorHandler.argtypes = [ctypes.c_void_p]
        x.XSetErrorHandler.restype = ctypes.c_void_p
        self.x = x
        self.erreurs = []
        # Kept referenced: the library calls it for as long as it is set.
        self._gestionnaire = self._ERREUR(lambda _d, e: self.erreurs.append(e.contents.error_code) or 0)
        x.XSetErrorHandler(ctypes.cast(self._gestionnaire, ctypes.c_void_p))

    def capture(self, affichage, fenetre=None):
        """The picture of window fenetre (the root without it) as the
        screen shows it, clipped to the screen, as xwd takes it."""
        x = self.x
        d = x.XOpenDisplay(affichage.encode())
        if not d:
            raise EchecEtape(f"l'affichage {affichage} ne s'ouvre pas")
        try:
            self.erreurs.clear()
            racine = x.XDefaultRootWindow(d)
            w = fenetre or racine
            ecran = _XWindowAttributes()
            x.XGetWindowAttributes(d, racine, ctypes.byref(ecran))
            a = _XWindowAttributes()
            ok = x.XGetWindowAttributes(d, w, ctypes.byref(a))
            x.XSync(d, 0)
            if not ok or self.BAD_WINDOW in self.erreurs:
                raise FenetreDisparue(f"la fenêtre {w:#x} n'existe plus")
            if a.map_state != 2:   # IsViewable
                raise EchecEtape(f"la fenêtre {w:#x} n'est pas affichée")
            ax, ay, enfant = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
            x.XTranslateCoordinates(d, w, racine, 0, 0, ctypes.byref(ax), ctypes.byref(ay), ctypes.byref(enfant))
            # Clipped to the screen (the server gives no picture of what lies off it).
            x0, y0 = max(ax.value, 0), max(ay.value, 0)
            x1 = min(ax.value + a.width, ecran.width)
            y1 = min(ay.value + a.height, ecran.height)
            if x1 <= x0 or y1 <= y0:
                raise EchecEtape(f"la fenêtre {w:#x} est hors de l'écran")
            img = x.XGetImage(d, w, x0 - ax.value, y0 - ay.value, x1 - x0, y1 - y0, 0xFFFFFFFF, 2)   # ZPixmap
            x.XSync(d, 0)
            if not img:
                if self.BAD_WINDOW in self.erreurs or self.BAD_DRAWABLE in self.erreurs:
                    raise FenetreDisparue(f"la fenêtre {w:#x} n'existe plus")
                raise EchecEtape(f"pas d'image de la fenêtre {w:#x} (erreurs X {self.erreurs})")
            try:
                return _image_de(img.contents)
            finally:
                x.XFree(img.contents.data)
                x.XFree(ctypes.cast(img, ctypes.c_void_p))
        finally:
            x.XCloseDisplay(d)


def _image_de(xi):
    """An Image of an XImage in ZPixmap form, 24 or 32 bits a point."""
    if xi.bits_per_pixel not in (24, 32):
        raise EchecEtape(f"image X de {xi.bits_per_pixel} bits par point, 24 ou 32 attendus")
    largeur, hauteur, pas = xi.width, xi.height, xi.bytes_per_line
    donnees = ctypes.string_at(xi.data, pas * hauteur)
    octets = xi.bits_per_pixel // 8

    def decalage(m):
        return (m & -m).bit_length() - 1
    dr, dg, db = decalage(xi.red_mask), decalage(xi.green_mask), decalage(xi.blue_mask)
    rgb = bytearray(largeur * hauteur * 3)
    if xi.byte_order == 0 and (dr, dg, db) == (16, 8, 0):
        for y in range(hauteur):
            ligne = donnees[y * pas: y * pas + largeur * octets]
            j = y * largeur * 3
            rgb[j:j + largeur * 3:3] = ligne[2::octets]
            rgb[j + 1:j + largeur * 3:3] = ligne[1::octets]
            rgb[j + 2:j + largeur * 3:3] = ligne[0::octets]
        return Image(largeur, hauteur, rgb)
    j = 0
    for y in range(hauteur):
        ligne = donnees[y * pas: y * pas + largeur * octets]
        for x in range(largeur):
            v = int.from_bytes(ligne[x * octets:(x + 1) * octets], "little" if xi.byte_order == 0 else "big")
            rgb[j] = (v >> dr) & 0xFF
            rgb[j + 1] = (v >> dg) & 0xFF
            rgb[j + 2] = (v >> db) & 0xFF
            j += 3
    return Image(largeur, hauteur, rgb)


def lire_ppm(chemin):
    with open(chemin, "rb") as f:
        donnees = f.read()
    champs, pos = [], 0
    while len(champs) < 4:
        while donnees[pos:pos + 1].isspace():
            pos += 1
        if donnees[pos:pos + 1] == b"#":
            pos = donnees.index(b"\n", pos) + 1
            continue
        fin = pos
        while not donnees[fin:fin + 1].isspace():
            fin += 1
        champs.append(donnees[pos:fin])
        pos = fin
    if champs[0] != b"P6" or int(champs[3]) != 255:
        raise EchecEtape("page PDF illisible (PPM attendu)")
    largeur, hauteur = int(champs[1]), int(champs[2])
    pos += 1
    return Image(largeur, hauteur, bytearray(donnees[pos:pos + largeur * hauteur * 3]))


def presque_pareilles(a, b, lignes=24):
    """Two pictures of the same size that differ in at most a few lines (a
    blinking caret)."""
    if a is None or b is None or (a.largeur, a.hauteur) != (b.largeur, b.hauteur):
        return False
    pas = a.largeur * 3
    n = 0
    for y in range(a.hauteur):
        if a.rgb[y * pas:(y + 1) * pas] != b.rgb[y * pas:(y + 1) * pas]:
            n += 1
            if n > lignes:
                return False
    return True


def proche(c, ref, tol=40):
    return all(abs(a - b) <= tol for a, b in zip(c, ref))


def environnement_prive(env, home):
    """env with HOME and every XDG folder under home (created, private):
    whichever of them the desktop sets, what a tool or the program writes
    there (settings, caches, logs) stays out of the user's own folders."""
    dossiers = {"XDG_CONFIG_HOME": "config", "XDG_DATA_HOME": "data", "XDG_CACHE_HOME": "cache",
                "XDG_STATE_HOME": "state", "XDG_RUNTIME_DIR": "run"}
    env = dict(env, HOME=home)
    for variable, nom in dossiers.items():
        env[variable] = os.path.join(home, nom)
        os.makedirs(env[variable], mode=0o700, exist_ok=True)
    return env


def rectangles(points, ecart=12, jeu=2):
    """Filled rectangles among points (a field highlight with its text in it),
    as (x0, y0, x1, y1, rows). Highlights of lines one above the other touch:
    they are told apart by their edges (a glyph may touch one of them)."""
    lignes = {}
    for x, y in points:
        lignes.setdefault(y, []).append(x)
    ouverts, finis = [], []
    for y in sorted(lignes):
        xs = sorted(lignes[y])
        segments, d = [], xs[0]
        for a, b in zip(xs, xs[1:]):
            if b - a > ecart:
                segments.append((d, a))
                d = b
        segments.append((d, xs[-1]))
        suivants = []
        for x0, x1 in segments:
            for r in ouverts:
                if r[3] == y - 1 and (abs(r[0] - x0) <= jeu or abs(r[2] - x1) <= jeu):
                    r[0], r[2] = min(r[0], x0), max(r[2], x1)
                    r[3], r[4] = y, r[4] + 1
                    suivants.append(r)
                    ouverts.remove(r)
                    break
            else:
                suivants.append([x0, y, x1, y, 1])
        finis += ouverts
        ouverts = suivants
    return [tuple(r) for r in finis + ouverts]


# ---------------------------------------------------------------------------
# The display: Xvfb, openbox, xdotool.

class Affichage:
    def __init__(self, dossier):
        self.dossier = dossier
        self.processus = []
        self.capture_x = None
        # The display's tools (the server, xdotool, xprop, pdftoppm...) with a
        # home of their own, the window manager and the program each with
        # theirs: nothing of the run reaches the user's folders.
        self.env = environnement_prive(os.environ, os.path.join(dossier, "outils"))
        for v in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY", "DISPLAY"):
            self.env.pop(v, None)
        lecture, ecriture = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(ecriture), "-screen", "0", f"{LARGEUR}x{HAUTEUR}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(ecriture,), env=self.env, stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(dossier, "xvfb.log"), "wb"))
        os.close(ecriture)
        self.processus.append(self.xvfb)
        numero = b""
        fin = time.monotonic() + GARDE
        while not numero.endswith(b"\n"):
            if time.monotonic() > fin or self.xvfb.poll() is not None:
                os.close(lecture)
                raise EchecEtape("Xvfb n'a pas démarré (voir xvfb.log)")
            morceau = os.read(lecture, 16)
            if not morceau:
                break
            numero += morceau
        os.close(lecture)
        self.display = ":" + numero.decode().strip()
        self.env["DISPLAY"] = self.display
        # The window manager with a home of its own, its default settings;
        # its own log and caches go there too.
        env_wm = environnement_prive(self.env, os.path.join(dossier, "wm"))
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=env_wm,
                                   stdout=subprocess.DEVNULL,
                                   stderr=open(os.path.join(dossier, "openbox.log"), "wb"))
        self.processus.append(self.wm)
        attendre(lambda: "window id" in self.cmd(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], ok=False),
                 30, "le gestionnaire de fenêtres openbox ne s'annonce pas")

    def cmd(self, args, ok=True, delai=GARDE):
        r = subprocess.run(args, env=self.env, capture_output=True, text=True, timeout=delai)
        if ok and r.returncode != 0:
            raise EchecEtape(f"{' '.join(args)} : {r.stderr.strip()}")
        return r.stdout

    def xdo(self, *args):
        return self.cmd(["xdotool", *[str(a) for a in args]], ok=False)

    def fenetres(self, motif=".", pid=None):
        """Visible windows whose name matches motif (of the process pid)."""
        args = ["search", "--onlyvisible"]
        if pid:
            args += ["--pid", pid]
        out = self.xdo(*args, "--name", motif)
        return [int(l) for l in out.split()]

    def nom(self, w):
        return self.xdo("getwindowname", w).strip()

    def geometrie(self, w):
        """(x, y, width, height) of window w's inside, on the screen."""
        g = {}
        for l in self.cmd(["xwininfo", "-id", str(w)], ok=False).splitlines():
            k, _, v = l.strip().partition(":")
            g[k] = v.strip()
        try:
            return (int(g["Absolute upper-left X"]), int(g["Absolute upper-left Y"]),
                    int(g["Width"]), int(g["Height"]))
        except (KeyError, ValueError):
            return 0, 0, 0, 0

    def proprietes(self, w, *noms):
        return self.cmd(["xprop", "-id", str(w), *noms], ok=False)

    def ecran(self):
        """The screen as the server holds it (the root window)."""
        return self.capture(None)

    def capture(self, w):
        """Window w's picture (the root's when w is None). A window that is
        gone raises FenetreDisparue."""
        if self.capture_x is None:
            try:
                self.capture_x = CaptureX()
            except (OSError, AttributeError) as e:
                raise EchecEtape(f"bibliothèque X (libX11) introuvable : {e}")
        return self.capture_x.capture(self.display, w)

    def fenetre(self, w):
        return self.capture(w)

    def ecran_compose(self, dessus=()):
        """The screen as a person sees it: the root, then every managed
        window's own picture over it, from the bottom of the stack up, then
        the windows dessus names that the manager does not know (pop-up
        menus) on top: a window of another depth than the screen's reads
        black in the root."""
        img = self.ecran()
        pile = self.cmd(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"], ok=False)
        gerees = []
        for mot in pile.partition("#")[2].replace(",", " ").split():
            try:
                gerees.append(int(mot, 16))
            except ValueError:
                pass
        for w in gerees + [w for w in dessus if w not in gerees]:
            try:
                if "IsViewable" not in self.cmd(["xwininfo", "-id", str(w)], ok=False):
                    continue
                x, y, _, _ = self.geometrie(w)
                f = self.fenetre(w)
            except (EchecEtape, subprocess.TimeoutExpired):
                continue
            img.coller(f, x, y)
        return img

    def active(self):
        """The window the window manager names active (_NET_ACTIVE_WINDOW), 0 when none."""
        out = self.cmd(["xprop", "-root", "_NET_ACTIVE_WINDOW"], ok=False)
        try:
            return int(out.rpartition("#")[2].split(",")[0].strip(), 16)
        except ValueError:
            return 0

    def focus(self):
        """The top-level window that has the keyboard (the X input focus), 0 when none."""
        try:
            return int(self.xdo("getwindowfocus").strip())
        except ValueError:
            return 0

    def affichee(self, w):
        return "IsViewable" in self.cmd(["xwininfo", "-id", str(w)], ok=False)

    def a_le_clavier(self, w):
        return self.affichee(w) and self.active() == w and self.focus() == w

    def attendre_clavier(self, w, delai=30, quoi=None, activer=True):
        """Brings window w forward and waits until it has the keyboard: shown,
        active for the window manager (_NET_ACTIVE_WINDOW) and holding the X
        input focus, in two looks in a row. A key sent before goes to the
        window that had the keyboard, or to none (a window coming up, the
        window manager's Alt+F4 closing another). Without activer, the
        window must come forward by itself (what the program does is
        checked)."""
        demande = [0.0]
        fois = [0]

        def pret():
            if self.a_le_clavier(w):
                fois[0] += 1
                return fois[0] >= 2
            fois[0] = 0
            if not activer:
                return False
            # Asked again now and then: a request made while another window
            # was coming up may have been overtaken by it.
            if time.monotonic() - demande[0] > 2:
                self.xdo("windowactivate", w)
                demande[0] = time.monotonic()
            return False
        attendre(pret, delai, quoi or f"la fenêtre « {self.nom(w)} » ({w:#x}) n'a pas le clavier "
                 f"(active : {self.active():#x}, clavier : {self.focus():#x})")

    def touches_dans(self, w, *touches):
        """Keys pressed in window w once it has the keyboard."""
        self.attendre_clavier(w)
        self.touches(*touches)

    def touches(self, *touches):
        for t in touches:
            self.xdo("key", "--clearmodifiers", t)

    def taper(self, texte):
        self.xdo("type", "--delay", "60", texte)

    def clic(self, x, y, fois=1, bouton=1):
        # One xdotool for both: the click comes after the move. (--sync
        # would wait for a motion that never comes when the pointer is
        # there already.)
        self.xdo("mousemove", int(x), int(y), "click", "--repeat", fois, "--delay", 80, bouton)

    def fermer(self):
        for p in reversed(self.processus):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(GARDE)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()


# ---------------------------------------------------------------------------
# The program, as a user starts it: its own home, settings, folders and port.

def port_libre():
    """A free port below 32768, out of the system's range for outgoing
    connections, from a random start so that runs side by side do not meet."""

    depart = random.randrange(20000, 32000)
    for i in range(2000):
        p = 20000 + (depart - 20000 + i) % 12000
        with socket.socket() as s:
            try:
                s.bind(("127.0.0.1", p))
            except OSError:
                continue
        return p
    raise EchecEtape("aucun port TCP libre entre 20000 et 32000")


class Programme:
    def __init__(self, affichage, executable, modele, racine, nom, partage=None):
        """partage: the path of a model another program already opens (a
        shared folder), opened where it is instead of a copy of its own."""
        self.aff = affichage
        self.home = os.path.join(racine, nom)
        for d in ("modeles", "catalogues", "editions", "journaux", "config/Korvan Software", "machine"):
            os.makedirs(os.path.join(self.home, d), exist_ok=True)
        if partage:
            self.modele = partage
        else:
            self.modele = os.path.join(self.home, "modeles", os.path.basename(modele))
            shutil.copy(modele, self.modele)
        catalogues = os.path.join(os.path.dirname(modele), "catalogues")
        if os.path.isdir(catalogues):
            shutil.copytree(catalogues, os.path.join(self.home, "catalogues"), dirs_exist_ok=True)
        self.port = port_libre()
        # A version already recorded: no first-run screens. The main window
        # takes its first-run size and place (half the screen, centred).
        with open(os.path.join(self.home, "config/Korvan Software/Brivalin.ini"), "w") as f:
            f.write("[Configuration]\nVersion=1.8\nRevision=8\nPersonnalisation=1\n"
                    f"Racine_Catalogues={self.home}/catalogues\n"
                    f"Racine_Documents={self.home}/modeles\n"
                    f"Racine_Editions={self.home}/editions\n"
                    f"Racine_Journaux={self.home}/journaux\n"
                    f"Port_TCP={self.port}\nDefPoste=100\nJournal=1\n")
        env = environnement_prive(affichage.env, self.home)
        env.pop("SESSIONNAME", None)
        env.update(XDG_CONFIG_DIRS=self.home + "/machine", BRIVALIN_OUVRIR=self.modele,
                   # No print server: the printer is the program's PDF output.
                   CUPS_SERVER=self.home + "/run/pas-de-cups",
                   LANG="fr_FR.UTF-8", LC_ALL="fr_FR.UTF-8", LANGUAGE="fr")
        self.sortie = open(os.path.join(self.home, "sortie.txt"), "wb")
        self.p = subprocess.Popen([executable], env=env, cwd=self.home,
                                  stdout=self.sortie, stderr=subprocess.STDOUT)
        self.pid = str(self.p.pid)
        self.principale = None

    def attendre_principale(self):
        self.principale = attendre(lambda: self._principale(), 30,
                                   "la fenêtre principale « Brivalin » ne s'affiche pas")

    def _principale(self):
        self.verifier_vivant()
        for w in self.aff.fenetres("^Brivalin", self.pid):
            return w
        return None

    def en_marche(self):
        return self.p.poll() is None

    def verifier_vivant(self):
        if self.p.poll() is not None:
            code = self.p.returncode
            genre = f"signal {signal.Signals(-code).name}" if code < 0 else f"code {code}"
            raise EchecEtape(f"le programme s'est arrêté ({genre})")

    def fenetres(self, motif="."):
        return self.aff.fenetres(motif, self.pid)

    def arreter(self):
        if self.p.poll() is None:
            self.p.terminate()
            try:
                self.p.wait(GARDE)
            except subprocess.TimeoutExpired:
                self.p.kill()
                self.p.wait()
        self.sortie.close()


# ---------------------------------------------------------------------------
# The journey

class Parcours:
    def __init__(self, args):
        self.args = args
        self.sortie = os.path.abspath(args.sortie)
        os.makedirs(self.sortie, exist_ok=True)
        for f in sum((glob.glob(os.path.join(self.sortie, m)) for m in ("*.png", "*.pdf", "*-sortie.txt", "*-journal.log")), []):
            os.remove(f)
        self.tmp = tempfile.mkdtemp(prefix="parcours-")
        self.aff = Affichage(self.tmp)
        self.prog = None
        self.echecs = []
        self.n = 0

    # -- helpers ------------------------------------------------------------

    def photo(self, nom):
        self.n += 1
        chemin = os.path.join(self.sortie, f"{self.n:02d}-{nom}.png")
        try:
            dessus = self.prog.fenetres() if self.prog and self.prog.en_marche() else []
            self.aff.ecran_compose(dessus).png(chemin)
        except Exception as e:  # a picture that fails must not hide the step's verdict
            print(f"   (pas d'image {chemin} : {e})")
            return None
        return chemin

    def photo_fenetre(self, w, nom, delai=5):
        """A picture once window w is drawn: its own picture is not all black
        and two in a row agree (a window is mapped before it is painted)."""
        precedente = None

        def dessinee():
            nonlocal precedente
            f = self.aff.fenetre(w)
            noirs = len(f.points_de((0, 0, 0)))
            pret = noirs < 0.2 * f.largeur * f.hauteur and presque_pareilles(f, precedente)
            precedente = f
            return pret
        try:
            attendre(dessinee, delai, "fenêtre pas dessinée", pas=0.2, garde=False)
        except EchecEtape:
            print(f"   (la fenêtre « {self.aff.nom(w)} » reste noire ou change encore)")
        return self.photo(nom)

    def demarrer(self, nom):
        if self.prog:
            self.prog.arreter()
        self.prog = Programme(self.aff, self.args.programme, self.args.modele, self.tmp, nom)
        self.prog.attendre_principale()
        # The model is open when its fields show in their highlight; the
        # keys that follow go to the main window once it has the keyboard.
        self.champs_visibles()
        self.aff.attendre_clavier(self.prog.principale)
        return self.prog

    def champs_visibles(self, delai=30):
        def cherche():
            self.prog.verifier_vivant()
            img = self.aff.ecran()
            g = [b for b in rectangles(img.points_de(BLEU_CHAMP))
                 if b[2] - b[0] >= 8 and b[3] - b[1] >= 6]
            return (img, g) if len(g) >= 2 else None
        return attendre(cherche, delai, "le modèle ouvert ne montre pas ses champs")

    def champs(self):
        """Field highlights on screen, in reading order (top to bottom, left to right)."""
        img, g = self.champs_visibles(10)
        return sorted(g, key=lambda b: (b[1] // 4, b[0]))

    def champ(self, rang):
        g = self.champs()
        if rang >= len(g):
            raise EchecEtape(f"{len(g)} champs visibles, le n° {rang + 1} est attendu")
        return g[rang]

    def clic_apres_champ(self, champ):
        x0, y0, x1, y1, _ = champ
        self.aff.clic(x1 + 4, (y0 + y1) // 2)
        self.aff.touches("End")

    def nouvelles_fenetres(self, avant, motif="."):
        return [w for w in self.prog.fenetres(motif) if w not in avant]

    def dialogue_champ(self, champ):
        """Double-clicks the field; its dialog must be a window of its own."""
        avant = set(self.prog.fenetres())
        x0, y0, x1, y1, _ = champ
        self.aff.clic((x0 + x1) // 2, (y0 + y1) // 2, fois=2)
        return attendre(lambda: self.nouvelles_fenetres(avant, "Propriétés du champ")
                        or (self.prog.verifier_vivant() and None), 20,
                        "aucune fenêtre « Propriétés du champ » ne s'ouvre "
                        "(la boîte n'est pas une fenêtre à elle)")[0]

    def verifier_dialogue(self, w):
        nom = self.aff.nom(w)
        x, y, l, h = self.aff.geometrie(w)
        print(f"   fenêtre « {nom} » : {l}×{h} en ({x}, {y})")
        if w == self.prog.principale:
            raise EchecEtape("la boîte est la fenêtre principale")
        etat = self.aff.proprietes(w, "_NET_WM_STATE", "WM_TRANSIENT_FOR")
        if "_NET_WM_STATE_MODAL" not in etat:
            raise EchecEtape(f"la fenêtre « {nom} » n'est pas modale ({etat.strip()})")
        # Its frame too (caption and borders the window manager draws).
        bords = self.aff.proprietes(w, "_NET_FRAME_EXTENTS").partition("=")[2]
        try:
            g, d, hh, b = (int(v) for v in bords.split(","))
        except ValueError:
            g = d = hh = b = 0
        if hh == 0:
            raise EchecEtape(f"la fenêtre « {nom} » n'a pas de cadre du gestionnaire de fenêtres")
        if x - g < 0 or y - hh < 0 or x + l + d > LARGEUR or y + h + b > HAUTEUR or l < 50 or h < 50:
            raise EchecEtape(f"la fenêtre « {nom} » ({l}×{h} en {x}, {y}, cadre compris) sort de "
                             f"l'écran {LARGEUR}×{HAUTEUR}")

    def champ_intact(self, avant, quoi):
        """The field's highlight is as it was (its label kept), once redrawn."""
        def pareil():
            self.prog.verifier_vivant()
            g = rectangles(self.aff.ecran().points_de(BLEU_CHAMP))
            return any(all(abs(a - b) <= 1 for a, b in zip(r[:4], avant[:4])) for r in g)
        try:
            attendre(pareil, 20, "")
        except EchecEtape:
            x0, y0, x1, y1, _ = avant
            raise EchecEtape(f"{quoi} a changé le champ ({x1 - x0 + 1}×{y1 - y0 + 1} points en "
                             f"{x0}, {y0} avant) : son étiquette n'est plus la même")

    def disparue(self, w, delai, quoi):
        attendre(lambda: (self.prog.verifier_vivant() or True) and w not in self.prog.fenetres(),
                 delai, quoi)

    def sauver(self):
        avant = self.etat_fichier()
        self.aff.touches("ctrl+s")
        # A save writes a temporary file and puts it in place whole (a
        # rename): the model that changed is the complete new one.
        attendre(lambda: (self.prog.verifier_vivant() or True) and self.etat_fichier() != avant,
                 20, "Ctrl+S n'a pas écrit le modèle")
        with open(self.prog.modele, "rb") as f:
            return f.read()

    def etat_fichier(self):
        st = os.stat(self.prog.modele)
        return st.st_ino, st.st_mtime_ns, st.st_size

    def imprimer_pdf(self, nom):
        """Ctrl+P, the print dialog's own default (the program's PDF output), the PDF file."""
        editions = os.path.join(self.prog.home, "editions")
        deja = set(glob.glob(os.path.join(self.prog.home, "**", "*.pdf"), recursive=True))
        avant = set(self.prog.fenetres())
        self.aff.touches("ctrl+p")
        dlg = attendre(lambda: self.nouvelles_fenetres(avant) or (self.prog.verifier_vivant() and None),
                       20, "Ctrl+P n'ouvre pas de fenêtre d'impression")[0]
        print(f"   fenêtre d'impression « {self.aff.nom(dlg)} »")
        self.photo_fenetre(dlg, nom + "-dialogue")
        self.aff.touches_dans(dlg, "Return")

        def pdf():
            self.prog.verifier_vivant()
            nouveaux = set(glob.glob(os.path.join(self.prog.home, "**", "*.pdf"), recursive=True)) - deja
            return sorted(nouveaux) if nouveaux else None
        f = attendre(pdf, 30, f"aucun PDF écrit (dossier {editions})")[0]
        attendre(lambda: dlg not in self.prog.fenetres(), 20, "la fenêtre d'impression reste ouverte")
        # Written through a temporary file and renamed: complete once there.
        page = os.path.join(self.tmp, nom)
        subprocess.run(["pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-singlefile", f, page],
                       env=self.aff.env, check=True, timeout=GARDE)
        cible = os.path.join(self.sortie, os.path.basename(page) + ".pdf")
        shutil.copy(f, cible)
        os.replace(f, f + ".lu")
        img = lire_ppm(page + ".ppm")
        img.png(os.path.join(self.sortie, os.path.basename(page) + ".png"))
        return img

    # -- the steps ------------------------------------------------------------

    def etape_ouvrir(self):
        self.demarrer("ouvrir")
        x, y, l, h = self.aff.geometrie(self.prog.principale)
        print(f"   fenêtre principale « {self.aff.nom(self.prog.principale)} » : {l}×{h} en ({x}, {y})")
        print(f"   {len(self.champs())} champs visibles")
        self.photo("modele-ouvert")

    def etape_dialogue_champ(self):
        if not self.prog or not self.prog.en_marche():
            self.demarrer("champ")
        champ = self.champ(0)
        w = self.dialogue_champ(champ)
        self.photo_fenetre(w, "dialogue-champ")
        self.verifier_dialogue(w)
        self.aff.touches_dans(w, "Escape")
        self.disparue(w, 20, "Échap ne ferme pas la boîte du champ")
        self.prog.verifier_vivant()
        self.photo("dialogue-champ-ferme")
        self.champ_intact(champ, "Échap dans la boîte du champ")

    def etape_tabulation(self):
        self.demarrer("tabulation")
        # After the last field of the first frame, on a new line: A, Tab, B.
        self.clic_apres_champ(self.champ(1))
        self.aff.touches("Return")
        self.aff.taper("A")
        self.aff.touches("Tab")
        self.aff.taper("B")
        self.photo("tabulation")
        contenu = self.sauver()
        self.photo("tabulation-sauve")
        a, tab, b = "A".encode("utf-16-le"), "\t".encode("utf-16-le"), "B".encode("utf-16-le")
        if a + tab + b in contenu:
            return
        if a + b in contenu:
            raise EchecEtape("le cadre garde « AB » : la tabulation est perdue")
        if a + tab in contenu:
            raise EchecEtape("le cadre garde « A » et la tabulation, le « B » est perdu")
        if a in contenu:
            raise EchecEtape("le cadre garde « A » seul : Tab a quitté le cadre, le « B » est perdu")
        raise EchecEtape("le modèle sauvegardé ne contient pas la saisie")

    def etape_couleurs(self):
        self.demarrer("couleurs")
        avant = self.imprimer_pdf("impression-avant")
        self.clic_apres_champ(self.champ(1))
        self.aff.touches("Return")
        self.aff.taper("Merci MMMM")
        self.photo("saisie-apres-champ")
        apres = self.imprimer_pdf("impression-apres")
        self.photo("impression-faite")
        if (avant.largeur, avant.hauteur) != (apres.largeur, apres.hauteur):
            raise EchecEtape("les deux impressions n'ont pas la même taille de page")
        change = [(x, y) for (x, y) in apres.points(lambda r, g, b: True)
                  if apres.pixel(x, y) != avant.pixel(x, y)]
        if not change:
            raise EchecEtape("le texte tapé n'apparaît pas dans le PDF")
        couleurs = [apres.pixel(x, y) for x, y in change]
        bleus = sum(1 for c in couleurs if proche(c, BLEU_CHAMP, 60))
        sombres = sum(1 for c in couleurs if max(c) < 110)
        print(f"   {len(change)} points changés : {sombres} sombres, {bleus} bleus du surlignage")
        if bleus:
            raise EchecEtape(f"le texte tapé après le champ s'imprime sur le fond bleu des champs "
                             f"({bleus} points bleus sur {len(change)})")
        if sombres < 20:
            raise EchecEtape(f"le texte tapé ne s'imprime pas en sombre ({sombres} points sombres)")

    def etape_quitter(self):
        self.demarrer("quitter")
        principale = self.prog.principale
        x, y, l, h = self.aff.geometrie(principale)
        # A new model (it covers the invoice: no field shows any more), a
        # frame inserted by the menu, a word typed in it.
        self.aff.touches("ctrl+n")
        attendre(lambda: (self.prog.verifier_vivant() or True)
                 and not self.aff.ecran().points_de(BLEU_CHAMP, (x, y, x + l, y + h)),
                 20, "Ctrl+N n'ouvre pas de nouveau modèle")
        self.aff.touches("alt+i", "a")
        self.aff.taper("Bonjour")
        self.photo("nouveau-modele")
        avant = set(self.prog.fenetres())
        self.aff.touches("alt+f", "q")
        question = attendre(lambda: self.nouvelles_fenetres(avant)
                            or (self.prog.verifier_vivant() and None), 20,
                            "Quitter ne pose pas la question de sauvegarde du nouveau modèle")[0]
        print(f"   question « {self.aff.nom(question)} »")
        self.photo_fenetre(question, "question-sauvegarde")
        # "Oui", the question's default button.
        self.aff.touches_dans(question, "Return")
        nom = attendre(lambda: [w for w in self.nouvelles_fenetres(avant) if w != question]
                       or (self.prog.verifier_vivant() and None), 20,
                       "« Oui » n'ouvre pas la boîte du nom")[0]
        print(f"   boîte du nom « {self.aff.nom(nom)} »")
        self.photo_fenetre(nom, "boite-du-nom")
        self.aff.touches_dans(nom, "Escape")
        attendre(lambda: not self.prog.en_marche() or nom not in self.prog.fenetres(), 20,
                 "Échap ne ferme pas la boîte du nom")
        # The program must still be there a moment later, the model shown.
        fin = time.monotonic() + 2
        while time.monotonic() < fin and self.prog.en_marche():
            time.sleep(0.1)
        self.prog.verifier_vivant()
        if principale not in self.prog.fenetres():
            raise EchecEtape("la fenêtre principale a disparu")
        restantes = self.nouvelles_fenetres(avant)
        if restantes:
            raise EchecEtape("une fenêtre reste ouverte après l'annulation : "
                             + ", ".join(f"« {self.aff.nom(w)} »" for w in restantes))
        self.photo_fenetre(principale, "apres-annulation")
        # The new model still covers the invoice: its window was not closed.
        if self.aff.ecran().points_de(BLEU_CHAMP, (x, y, x + l, y + h)):
            raise EchecEtape("le nouveau modèle a été fermé : la facture est de nouveau visible")

    def etape_fermer(self):
        self.demarrer("fermer")
        principale = self.prog.principale
        x, y, l, h = self.aff.geometrie(principale)
        avant = set(self.prog.fenetres())
        # The field's dialog, whatever it is drawn as: a window of its own,
        # or a large change inside the main window.
        ecran = self.aff.ecran()
        champ = self.champ(0)
        x0, y0, x1, y1, _ = champ
        self.aff.clic((x0 + x1) // 2, (y0 + y1) // 2, fois=2)

        def pose():
            self.prog.verifier_vivant()
            return (self.nouvelles_fenetres(avant, "Propriétés du champ")
                    or not presque_pareilles(self.aff.ecran(), ecran, lignes=100))
        attendre(pose, 20, "le double-clic sur le champ n'ouvre rien", pas=0.2)
        boite = self.nouvelles_fenetres(avant, "Propriétés du champ")
        if boite:
            self.photo_fenetre(boite[0], "boite-du-champ")
        else:
            self.photo("boite-du-champ")
        # The document's menu behind the dialog: a modal dialog keeps it shut.
        self.aff.clic(x + 25, y + 10)
        menu = None
        try:
            menu = attendre(lambda: self.nouvelles_fenetres(avant) and
                            [w for w in self.nouvelles_fenetres(avant) if w not in boite], 1.5, "")
        except EchecEtape:
            pass
        if menu:
            self.photo("menu-fichier-derriere-la-boite")
            self.aff.touches("f")
            attendre(lambda: (self.prog.verifier_vivant() or True)
                     and not set(menu) & set(self.prog.fenetres()), 20, "le menu Fichier reste ouvert")
            self.photo("document-ferme-derriere-la-boite")
        # OK in the dialog.
        if boite:
            self.aff.touches_dans(boite[0], "Return")
        else:
            self.aff.touches("Return")
        if boite:
            self.disparue(boite[0], 20, "OK ne ferme pas la boîte du champ")
        fin = time.monotonic() + 1
        while time.monotonic() < fin and self.prog.en_marche():
            time.sleep(0.1)
        self.prog.verifier_vivant()
        self.photo("boite-du-champ-validee")
        if menu:
            raise EchecEtape("le menu Fichier s'ouvre derrière la boîte du champ, qui n'est pas modale")
        self.champ_intact(champ, "OK sans rien changer dans la boîte du champ")
        # Then the document itself, by its menu.
        self.aff.clic(x + 25, y + 10)
        attendre(lambda: [w for w in self.nouvelles_fenetres(avant)], 20, "le menu Fichier ne s'ouvre pas")
        self.aff.touches("f")

        def ferme():
            self.prog.verifier_vivant()
            # The save question, if OK left the model modified: "Oui", its
            # default (the model has its file: no name to give).
            for q in self.nouvelles_fenetres(avant, "Brivalin"):
                self.photo_fenetre(q, "question-sauvegarde")
                self.aff.touches_dans(q, "Return")
            img = self.aff.ecran()
            return not img.points_de(BLEU_CHAMP, (x, y, x + l, y + h))
        attendre(ferme, 20, "le document reste ouvert")
        fin = time.monotonic() + 1
        while time.monotonic() < fin and self.prog.en_marche():
            time.sleep(0.1)
        self.prog.verifier_vivant()
        restantes = self.nouvelles_fenetres(avant)
        if restantes:
            raise EchecEtape("une fenêtre reste ouverte : "
                             + ", ".join(f"« {self.aff.nom(w)} »" for w in restantes))
        self.photo("document-ferme")

    def etape_puces(self):
        self.demarrer("puces")
        x, y, l, h = self.aff.geometrie(self.prog.principale)
        # Two new lines after the last field of the first frame, both selected.
        champ = self.champ(1)
        self.clic_apres_champ(champ)
        self.aff.touches("Return")
        self.aff.taper("Pommes")
        self.aff.touches("Return")
        self.aff.taper("Poires")
        self.aff.touches("shift+Up", "shift+Home")
        self.photo("puces-lignes")
        # Format > Puces et numéros..., "Puces", OK; the selection let go.
        avant = set(self.prog.fenetres())
        self.aff.touches("alt+o", "u")
        dlg = attendre(lambda: self.nouvelles_fenetres(avant, "Puces et num")
                       or (self.prog.verifier_vivant() and None), 20,
                       "Format > « Puces et numéros... » n'ouvre pas sa boîte")[0]
        self.photo_fenetre(dlg, "puces-dialogue")
        self.aff.touches_dans(dlg, "Down", "Return")
        self.disparue(dlg, 20, "OK ne ferme pas la boîte des puces")
        self.aff.attendre_clavier(self.prog.principale, 20, "le document ne retrouve pas le clavier après "
                                  "la boîte des puces", activer=False)
        self.aff.touches("Right")
        # Where the bullets stand: the two lines under the field, from a
        # little left of the field's start to it (a plain line's text would
        # start there).
        x0, _, _, y1, _ = champ
        zone = (x0 - 30, y1 + 1, x0, y1 + 34)
        sombres = lambda img: img.points(lambda r, g, b: max(r, g, b) < 110, zone)
        avec = attendre_stable(lambda: (self.prog.verifier_vivant() or True) and sombres(self.aff.ecran()),
                               20, "aucune puce ne s'affiche devant les deux lignes")
        self.photo("puces-posees")
        contenu = self.sauver()
        if b"BVRT\x00\x02" not in contenu:
            raise EchecEtape("le modèle sauvegardé ne garde pas de liste (aucun bloc de texte avec puces)")
        # Closed by File > Fermer (saved: no question), opened again from the
        # recent files of the File menu (Alt+F would open "Fenêtres" too).
        avant = set(self.prog.fenetres())
        self.aff.clic(x + 25, y + 10)
        attendre(lambda: self.nouvelles_fenetres(avant) or (self.prog.verifier_vivant() and None),
                 20, "le menu Fichier ne s'ouvre pas")
        self.aff.touches("f")
        attendre(lambda: (self.prog.verifier_vivant() or True)
                 and not self.aff.ecran().points_de(BLEU_CHAMP, (x, y, x + l, y + h)),
                 20, "Fichier > Fermer ne ferme pas le modèle")
        self.photo("puces-modele-ferme")
        avant = set(self.prog.fenetres())
        self.aff.clic(x + 25, y + 10)
        attendre(lambda: self.nouvelles_fenetres(avant) or (self.prog.verifier_vivant() and None),
                 20, "le menu Fichier ne s'ouvre pas")
        self.photo("puces-menu-fichier")
        self.aff.touches("1")
        self.champs_visibles(20)
        self.aff.clic(x + l - 5, y + h - 5)   # the caret out of the frame
        rouvert = attendre_stable(lambda: (self.prog.verifier_vivant() or True) and sombres(self.aff.ecran()),
                                  20, "aucune puce ne s'affiche devant les lignes rouvertes")
        self.photo("puces-rouvertes")
        # The lines look as they did before closing: bullets and indent included.
        print(f"   devant les lignes : {len(avec)} points sombres avant la fermeture, "
              f"{len(rouvert)} après la réouverture")
        if rouvert != avec:
            raise EchecEtape("les deux lignes rouvertes ne montrent plus leurs puces comme avant la fermeture")

    def etape_champ_supprime(self):
        self.demarrer("champ-supprime")
        with open(self.prog.modele, "rb") as f:
            avant = f.read()
        # The line of the first field, label included, selected from its
        # end (Shift+Home) and deleted with Del.
        self.clic_apres_champ(self.champ(0))
        self.aff.touches("shift+Home")
        self.photo("etiquette-selectionnee")
        self.aff.touches("Delete")
        self.photo("etiquette-supprimee")
        # The colouring off (Affichage > Colorisation des champs), then Ctrl+S.
        self.aff.touches("alt+a", "c")
        attendre(lambda: (self.prog.verifier_vivant() or True)
                 and not self.aff.ecran().points_de(BLEU_CHAMP), 10,
                 "Affichage > Colorisation des champs n'éteint pas la colorisation")
        fenetres = set(self.prog.fenetres())
        apres = self.sauver()
        fin = time.monotonic() + 2
        while time.monotonic() < fin:
            self.prog.verifier_vivant()
            time.sleep(0.1)
        boites = self.nouvelles_fenetres(fenetres)
        self.photo("sauve-sans-colorisation")
        if boites:
            raise EchecEtape("la sauvegarde montre une boîte : "
                             + ", ".join(f"« {self.aff.nom(w)} »" for w in boites))

        def etiquettes(contenu):
            """The fields of the text part: their labels, one per record."""
            texte = contenu.split(b"[TX Cadre]")[0].decode("cp1252", errors="replace")
            return [l.split(",")[3].strip('"') for l in texte.splitlines() if l.startswith('"Champ",')]
        parties = [e for e in etiquettes(avant) if e not in etiquettes(apres)]
        print(f"   champs avant : {len(etiquettes(avant))}, après : {len(etiquettes(apres))}, partis : {parties}")
        if len(parties) != 1 or len(etiquettes(apres)) != len(etiquettes(avant)) - 1:
            raise EchecEtape(f"le fichier devait perdre un champ, celui de l'étiquette effacée "
                             f"(champs partis : {parties})")
        if f"[{parties[0]}]".encode("utf-16-le") in apres:
            raise EchecEtape(f"l'étiquette [{parties[0]}] est encore dans le texte du cadre")
        if f"[{parties[0]}]".encode("utf-16-le") not in avant:
            raise EchecEtape(f"l'étiquette [{parties[0]}] n'était pas dans le modèle ouvert")

    def selection(self, w, zone=None):
        """The selected row of window w, in the window's own coordinates
        (x0, y0, x1, y1), within zone (x0, y0, x1, y1); None when none shows."""
        img = self.aff.fenetre(w)
        surligne = img.points(lambda r, g, b: b > 150 and r < 110 and 90 < g < 190 and b - r > 80, zone)
        boites = [b for b in rectangles(surligne, ecart=30) if b[2] - b[0] >= 20 and b[3] - b[1] >= 8]
        return max(boites, key=lambda b: (b[2] - b[0]) * (b[3] - b[1]))[:4] if boites else None

    def liste(self, w, zone):
        """The inside of the list box of window w within zone (x0, y0, x1,
        y1), in the window's coordinates: its background is the tallest run
        of one light colour down a column of the zone that the box's frame
        ends above and below (the rows of a short list leave its right part
        empty; the window's margins run on past the zone; a disabled list
        has the window's colour, its frame is darker), and as wide as that
        colour goes along its bottom row. None when the zone holds no such
        run."""
        img = self.aff.fenetre(w)
        x0, y0, x1, y1 = zone
        y0, y1 = max(0, y0), min(img.hauteur, y1)
        meilleure = None
        for x in range(max(0, x0), min(img.largeur, x1)):
            debut = y0
            for y in range(y0 + 1, y1):
                if img.pixel(x, y) != img.pixel(x, debut):
                    if (debut > y0 and max(img.pixel(x, debut)) >= 200
                            and (not meilleure or y - debut > meilleure[2] - meilleure[1])):
                        meilleure = (x, debut, y)
                    debut = y
        if not meilleure:
            return None
        x, haut, bas = meilleure
        fond = img.pixel(x, bas - 1)
        gauche, droite = x, x
        while gauche > 0 and img.pixel(gauche - 1, bas - 1) == fond:
            gauche -= 1
        while droite + 1 < img.largeur and img.pixel(droite + 1, bas - 1) == fond:
            droite += 1
        return gauche, haut, droite + 1, bas

    def etape_variable(self):
        self.demarrer("variable")
        # A new line after the last field of the first frame.
        self.clic_apres_champ(self.champ(1))
        self.aff.touches("Return")
        mots = []
        for n, maniere in enumerate(("double-clic", "Sélectionner", "Entrée"), 1):
            avant = set(self.prog.fenetres())
            self.aff.touches("alt+i", "c")
            w = attendre(lambda: self.nouvelles_fenetres(avant, "^Liste des variables$")
                         or (self.prog.verifier_vivant() and None), 20,
                         "Insertion > Champ n'ouvre pas « Liste des variables »")[0]
            # Clicked once it has the keyboard where the window manager put
            # it (its place read twice the same).
            self.aff.attendre_clavier(w)
            x, y, l, h = attendre_stable(lambda: (lambda g: g if g[2] else None)(self.aff.geometrie(w)), 10,
                                         "« Liste des variables » ne trouve pas sa place", pas=0.2)
            # The tree's first row (the mouse gives the tree the keyboard),
            # then by the keyboard: the folder "Facture", opened, and its
            # first variable "Numéro".
            arbre = (2, 75, l - 2, h - 40)
            self.aff.clic(x + 60, y + 82)
            self.aff.touches("Home", "F", "plus", "Down")
            ligne = attendre(lambda: (lambda s: s if s and s[1] > 90 else None)(self.selection(w, arbre)),
                             10, "aucune variable choisie dans l'arbre")
            self.photo_fenetre(w, f"liste-variables-{n}")
            print(f"   {maniere} : ligne choisie {ligne}")
            if maniere == "double-clic":
                self.aff.clic(x + (ligne[0] + ligne[2]) // 2, y + (ligne[1] + ligne[3]) // 2, fois=2)
            elif maniere == "Sélectionner":
                # The button keeps its distance to the window's bottom right corner.
                self.aff.clic(x + l - 193, y + h - 16)
            else:
                self.aff.touches("Return")
            self.disparue(w, 20, f"« Liste des variables » reste ouverte après le choix par {maniere}")
            # The user types once the document's window is in front again,
            # with the keyboard.
            self.aff.attendre_clavier(self.prog.principale, 20, "la fenêtre du document ne revient pas au "
                                      "premier plan avec le clavier", activer=False)
            mot = f"Mot{n}"
            self.aff.taper(mot)
            mots.append((maniere, mot))
            self.photo(f"saisie-apres-choix-{n}")
            # The mouse's two ways are checked before Entrée is tried.
            if maniere != "Sélectionner" and maniere != "Entrée":
                continue
            contenu = self.sauver()
            perdus = [f"« {mot} » tapé après le choix par {maniere}" for maniere, mot in mots
                      if mot.encode("utf-16-le") not in contenu]
            if perdus:
                raise EchecEtape("le modèle sauvegardé n'a pas gardé : " + ", ".join(perdus))

    def etape_dossier(self):
        self.demarrer("dossier")
        modeles = os.path.join(self.prog.home, "modeles")
        os.makedirs(os.path.join(modeles, "aa-vide"), exist_ok=True)
        os.makedirs(os.path.join(modeles, "bb-autres"), exist_ok=True)
        for nom in ("Avoir.dbn", "Bon.dbn", "Commande.dbn", "Devis.dbn"):
            shutil.copy(self.prog.modele, os.path.join(modeles, "bb-autres", nom))
        principale = self.prog.principale
        x, y, l, h = self.aff.geometrie(principale)
        # Outils > Options... (the File menu, then three menus to its left).
        avant = set(self.prog.fenetres())
        self.aff.clic(x + 25, y + 10)
        attendre(lambda: self.nouvelles_fenetres(avant), 20, "le menu Fichier ne s'ouvre pas")
        self.aff.touches("Left", "Left", "Left", "o")
        options = attendre(lambda: self.nouvelles_fenetres(avant, "^Options")
                           or (self.prog.verifier_vivant() and None), 20,
                           "Outils > Options... n'ouvre pas la boîte des options")[0]
        # The tab "Dossiers", its first folder button.
        self.aff.touches_dans(options, "alt+d", "Tab", "space")
        w = attendre(lambda: self.nouvelles_fenetres(avant | {options}, "^Modèles de documents$")
                     or (self.prog.verifier_vivant() and None), 20,
                     "le bouton du dossier des modèles n'ouvre pas le choix du dossier")[0]
        wx, wy, wl, wh = self.aff.geometrie(w)
        self.photo_fenetre(w, "dossier-depart")
        # The folder shown is highlighted in the folder list; its sub-folders follow.
        arbre = (0, 30, wl * 3 // 5, wh - 100)
        courant = attendre(lambda: self.selection(w, arbre), 10, "le dossier de départ n'est pas surligné")
        pas = courant[3] - courant[1] + 1
        # The file list stands right of the tree; the folder's row moves
        # down with each level of its path, the list does not.
        fichiers = self.liste(w, (max(courant[2], wl * 3 // 5) + 8, 0, wl, wh))
        if not fichiers or fichiers[3] - fichiers[1] < 3 * pas:
            raise EchecEtape(f"la liste des fichiers est introuvable à droite de l'arbre (trouvé : {fichiers})")
        encre = lambda: len(self.aff.fenetre(w).points(lambda r, g, b: max(r, g, b) < 200, fichiers))
        au_depart = encre()
        print(f"   dossier de départ : ligne {courant}, liste des fichiers {fichiers}, "
              f"{au_depart} points écrits dedans")
        if au_depart == 0:
            raise EchecEtape("la liste des fichiers du dossier des modèles est vide")
        cas = (("aa-vide", 1, lambda n: n == 0, "aucun fichier"),
               ("bb-autres", 2, lambda n: n > au_depart, "ses quatre modèles"))
        haut = courant[1]   # the start folder's row, as the tree is scrolled now
        for nom, rang, attendu, quoi in cas:
            # A deep path leaves the sub-folders below the tree's last row
            # (the tree ends where the file list beside it does): the wheel
            # brings them up, the highlighted row tells by how much.
            while haut + (rang + 1) * pas > fichiers[3]:
                avant = self.selection(w, arbre)
                self.aff.xdo("mousemove", wx + courant[0] + 60, wy + fichiers[1] + pas, "click", 5)
                apres = attendre(lambda: (lambda s: s if s and s[1] < avant[1] else None)(self.selection(w, arbre)),
                                 5, f"la molette ne fait pas monter « {nom} » dans l'arbre des dossiers")
                haut += apres[1] - avant[1]
            self.aff.clic(wx + courant[0] + 60, wy + haut + pas // 2 + rang * pas)
            try:
                attendre(lambda: attendu(encre()), 5, "")
            except EchecEtape:
                self.photo_fenetre(w, f"dossier-{nom}")
                raise EchecEtape(f"un clic sur « {nom} » : la liste des fichiers devait montrer {quoi}, "
                                 f"elle garde {encre()} points écrits (ceux du dossier quitté : {au_depart})")
            self.photo_fenetre(w, f"dossier-{nom}")
        self.aff.touches_dans(w, "Escape")
        self.disparue(w, 20, "Échap ne ferme pas le choix du dossier")
        self.aff.touches_dans(options, "Escape")
        self.disparue(options, 20, "Échap ne ferme pas la boîte des options")

    def etape_deux_postes(self):
        """Two users (two programs) open the same model in a shared folder;
        A types and saves, then B types and saves: B is asked before A's
        file is replaced; "Non" (the default, Entrée) leaves A's file."""
        self.demarrer("poste-a")
        a = self.prog
        partage = a.modele
        # A out of sight while B opens: B's fields showing are B's own.
        self.aff.xdo("windowminimize", "--sync", a.principale)
        b = Programme(self.aff, self.args.programme, self.args.modele, self.tmp, "poste-b", partage=partage)

        def au_dessus(p):
            """p's main window active, its model drawn and settled."""
            self.prog = p
            p.verifier_vivant()
            self.aff.attendre_clavier(p.principale, 20,
                                      f"la fenêtre principale de {p.home} ne passe pas au premier plan")
            attendre_stable(lambda: tuple(tuple(r[:4]) for r in self.champs_visibles()[1]), 20,
                            "les champs du modèle ne se stabilisent pas", pas=0.3)
        try:
            b.attendre_principale()
            au_dessus(b)
            # A, on top again: a word after the last field, saved.
            au_dessus(a)
            self.clic_apres_champ(self.champ(1))
            self.aff.taper(" Poste A")
            de_a = self.sauver()
            if "Poste A".encode("utf-16-le") not in de_a:
                raise EchecEtape("le modèle sauvé par A ne contient pas sa saisie")
            etat_a = self.etat_fichier()
            self.photo("poste-a-sauve")
            # B, on top: its own word, Ctrl+S.
            au_dessus(b)
            self.clic_apres_champ(self.champ(1))
            self.aff.taper(" Poste B")
            avant = set(b.fenetres())
            self.aff.touches("ctrl+s")
            question = attendre(lambda: self.nouvelles_fenetres(avant)
                                or (b.verifier_vivant() and None), 20,
                                "B remplace le modèle de A sans rien demander")[0]
            nom = self.aff.nom(question)
            print(f"   question « {nom} »")
            self.photo_fenetre(question, "question-fichier-modifie")
            if nom != "Sauvegarder le modèle de document":
                raise EchecEtape(f"la question a pour titre « {nom} »")
            if self.etat_fichier() != etat_a:
                raise EchecEtape("le modèle a été écrit avant la réponse")
            self.aff.touches_dans(question, "Return")
            attendre(lambda: (b.verifier_vivant() or True) and question not in b.fenetres(), 20,
                     "Entrée ne ferme pas la question")
            time.sleep(1)
            b.verifier_vivant()
            if self.etat_fichier() != etat_a:
                raise EchecEtape("« Non » a quand même remplacé le modèle de A")
            self.photo("poste-b-non")
        finally:
            b.arreter()
            self.prog = a

    ETAPES = [
        ("ouvrir", "ouvrir le modèle Facture", etape_ouvrir),
        ("champ", "la boîte d'un champ est une fenêtre, sur l'écran", etape_dialogue_champ),
        ("tabulation", "A Tab B dans un cadre", etape_tabulation),
        ("couleurs", "texte tapé après un champ, imprimé en PDF", etape_couleurs),
        ("quitter", "quitter, Oui, annuler le nom", etape_quitter),
        ("fermer", "fermer un document, rien à moitié ouvert", etape_fermer),
        ("puces", "puces sur deux lignes, sauvées, modèle fermé et rouvert", etape_puces),
        ("champ-supprime", "étiquette de champ effacée, modèle sauvé sans colorisation", etape_champ_supprime),
        ("variable", "champs choisis à la souris et par Entrée, la saisie continue dans le cadre", etape_variable),
        ("dossier", "un clic sur un dossier montre ses fichiers", etape_dossier),
        ("deux-postes", "deux postes sauvent le même modèle : le second est prévenu", etape_deux_postes),
    ]

    def lancer(self):
        t0 = time.monotonic()
        choisies = self.args.etape or [e[0] for e in self.ETAPES]
        for i, (code, titre, f) in enumerate(self.ETAPES, 1):
            if code not in choisies:
                continue
            print(f"[{i}] {titre}", flush=True)
            t = time.monotonic()
            try:
                f(self)
                print(f"   OK ({time.monotonic() - t:.1f} s)", flush=True)
            except Exception as e:
                image = self.photo(f"ECHEC-{code}")
                print(f"   ÉCHEC de l'étape {i} ({titre}) : {e}", flush=True)
                if image:
                    print(f"   image : {image}")
                if self.prog:
                    self.prog.arreter()
                    for source, cible in (("sortie.txt", f"{code}-sortie.txt"),
                                          ("journaux/Brivalin.log", f"{code}-journal.log")):
                        try:
                            shutil.copy(os.path.join(self.prog.home, source), os.path.join(self.sortie, cible))
                            print(f"   {source} du programme : {os.path.join(self.sortie, cible)}")
                        except OSError:
                            pass
                self.echecs.append((i, titre, str(e)))
                if self.prog:
                    self.prog.arreter()
                    self.prog = None
        print(f"Parcours : {time.monotonic() - t0:.1f} s, images dans {self.sortie}")

    def fermer(self, garder):
        if self.prog:
            self.prog.arreter()
        self.aff.fermer()
        if garder:
            print(f"Dossiers gardés : {self.tmp}")
        else:
            shutil.rmtree(self.tmp, ignore_errors=True)


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--programme", required=True)
    p.add_argument("--sortie", required=True)
    p.add_argument("--modele", default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                     "..", "fixtures", "Facture.dbn"))
    p.add_argument("--etape", action="append", help="runs only this step (repeatable)")
    p.add_argument("--garder", action="store_true", help="keeps the temporary folders (the program's homes)")
    args = p.parse_args()
    args.programme = os.path.abspath(args.programme)
    args.modele = os.path.abspath(args.modele)
    manque = [o for o in ("Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "pdftoppm") if not shutil.which(o)]
    if manque:
        print("Outils manquants (scripts/setup les installe) : " + ", ".join(manque))
        return 1
    if not os.access(args.programme, os.X_OK):
        print(f"Programme introuvable : {args.programme}")
        return 1
    parcours = Parcours(args)
    try:
        parcours.lancer()
    finally:
        parcours.fermer(args.garder)
    if parcours.echecs:
        print(f"{len(parcours.echecs)} étape(s) en échec :")
        for i, titre, e in parcours.echecs:
            print(f"  étape {i} ({titre}) : {e}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
