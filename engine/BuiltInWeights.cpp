// The committed weights file, linked into the program so that the engine is a
// single file that can be copied anywhere.
asm(".section .rodata\n"
    ".balign 16\n"
    ".global tavlon_weights_begin\n"
    "tavlon_weights_begin:\n"
    ".incbin \"" TAVLON_WEIGHTS_FILE "\"\n"
    ".global tavlon_weights_end\n"
    "tavlon_weights_end:\n"
    ".previous\n");
