// The entry of the end-to-end variants: the product's run() with the test extension.
#include "desktop_app.h"
#include "e2e_extension.h"

int main() {
  quarvel_desktop_lib::run(quarvel::shell::platform::e2e_extension());
  return 0;
}
