// SPDX-License-Identifier: MIT
// The print module's bytes, inside the program file. Its pages are read only when the program
// first prints, so carrying it costs nothing at start.
#ifndef MORVANTA_PRINTSTACK_IMAGE
#error "MORVANTA_PRINTSTACK_IMAGE must name the print module's image"
#endif

__asm__(
    ".section .rodata.morvanta_print_stack,\"a\",@progbits\n"
    ".balign 64\n"
    ".globl morvanta_print_stack_image\n"
    ".hidden morvanta_print_stack_image\n"
    "morvanta_print_stack_image:\n"
    ".incbin \"" MORVANTA_PRINTSTACK_IMAGE
    "\"\n"
    ".globl morvanta_print_stack_image_end\n"
    ".hidden morvanta_print_stack_image_end\n"
    "morvanta_print_stack_image_end:\n"
    ".byte 0\n"
    ".previous\n");
