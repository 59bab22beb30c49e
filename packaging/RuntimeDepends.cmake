# Debian packages the launcher loads at run time by name, which dpkg-shlibdeps cannot see: a
# font with Chinese glyphs for its texts (the smallest Debian ships), and Qt's own translations
# for the buttons of its message boxes. The package depends on them; the tests read the same lists.
set(QUELL_PACKAGE_FONTS fonts-wqy-microhei)
set(QUELL_PACKAGE_TRANSLATIONS qt6-translations-l10n)
