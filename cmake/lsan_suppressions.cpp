// Linked into every program and test of the sanitizer build: leaks of system libraries
// that LeakSanitizer finds at exit and that are not ours. fontconfig's configuration,
// loaded once by poppler when it renders a PDF page, is never freed; SANE's test backend
// loses its page buffers when a page fails (a jam, an empty feeder). Weak, so that a test
// that names suppressions of its own keeps them.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libsane-test.so\n";
}
