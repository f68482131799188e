// Linked against the whole of one layer library: when any of its files uses
// something only a layer above it defines, this program fails to link.
int main() {
  return 0;
}
