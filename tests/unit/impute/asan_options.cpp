// Under AddressSanitizer an allocation the system cannot satisfy returns
// null, as it does in an ordinary build, so that "not enough memory" paths
// can be tested.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
