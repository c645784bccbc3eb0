# Who made the program, said once: the credits window and the Windows version record both read it.
set(ZINTROVA_MAKER_NAME "The Zintrova '95 authors")
set(ZINTROVA_MAKER_NOTICE "Freeware from ${ZINTROVA_MAKER_NAME}")
set(ZINTROVA_MAKER_EMAIL "authors@example.org")
set(ZINTROVA_MAKER_WEB "www.example.org")
