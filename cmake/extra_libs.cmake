# System libraries linked into brivalin_core (included after it is defined).

# Data Matrix symbols (libdmtx-dev).
target_link_libraries(brivalin_core PUBLIC dmtx)
# The CUPS client library (libcups2-dev): a print job's answer from the server.
target_link_libraries(brivalin_core PUBLIC cups)
