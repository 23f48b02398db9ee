// Stands in for a tool whose sources are not written yet.
int main() { return 0; }
