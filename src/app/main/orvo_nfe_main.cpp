// orvo-nfe: the program.
int main() { return 0; }
