// A tiny library that the path tests load from directories of their choosing,
// so that the module file name is a real loader's answer.
extern "C" __attribute__((visibility("default"))) int BrelvoPathProbe() { return 1; }
