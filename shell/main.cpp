// The executable's entry: calls quarvel_desktop_lib::run and does nothing else.
namespace quarvel_desktop_lib {
void run();
}

namespace quarvel_desktop {
int main() {
  quarvel_desktop_lib::run();
  return 0;
}
}  // namespace quarvel_desktop

int main() {
  return quarvel_desktop::main();
}
