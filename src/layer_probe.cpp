// Linked with one library folder whole and only the folders it declares, so that a use of a
// higher folder fails to link (see CMakeLists.txt).
int main() { return 0; }
