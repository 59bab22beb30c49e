// The executable's file version as an ELF note ("Quell", type 1: four 16-bit numbers),
// read back from the file by readFileVersion.
#define QUELL_STR2(x) #x
#define QUELL_STR(x) QUELL_STR2(x)

asm(".pushsection .note.quell.version,\"a\",@note\n"
    ".balign 4\n"
    ".long 6\n" // name size, "Quell" and its zero
    ".long 8\n" // descriptor size
    ".long 1\n" // type: file version
    ".asciz \"Quell\"\n"
    ".balign 4\n"
    ".short " QUELL_STR(QUELL_VERSION_MAJOR) ", " QUELL_STR(QUELL_VERSION_MINOR) ", " QUELL_STR(
        QUELL_VERSION_RELEASE) ", " QUELL_STR(QUELL_VERSION_BUILD) "\n"
                                                                   ".balign 4\n"
                                                                   ".popsection\n");
