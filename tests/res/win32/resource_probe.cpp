// A program that holds Kem's compiled resources and does nothing: what the
// resource readback reads in a build without the window side, which has no
// kem.exe.
int main() { return 0; }
