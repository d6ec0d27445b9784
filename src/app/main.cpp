// zanbrel: the bench tool for ID-003 banknote validators.
#include "ui/MUnit.h"

int main() {
  Main = new TMain(nullptr);
  return 0;
}
