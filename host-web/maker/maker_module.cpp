/*
 * Gives the module a main that does nothing but return 0.
 */
#include <emscripten.h>
int main() { return 0; }
