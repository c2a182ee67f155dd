// What the leak checker is told to pass over, in every fuzz target.
//
// fontconfig keeps the blocks of its configuration, loaded once for the process by the first
// device context a target makes, behind offsets instead of pointers: while the configuration
// lives, the leak checker cannot see them and reports them whenever an input leaves more blocks
// than it found. Only allocations made inside fontconfig are passed over; nothing of ours is.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
