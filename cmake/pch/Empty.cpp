// The program that carries the test programs' shared precompiled header.
int main() { return 0; }
