// Placeholder seal step: accepts the program file as it is.
int main() { return 0; }
