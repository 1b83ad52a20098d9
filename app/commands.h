#pragma once
// One function per command; main() dispatches on the first argument.
namespace app {
int cmd_run(int argc, char** argv);
int cmd_dump(int argc, char** argv);
int cmd_console(int argc, char** argv);
int cmd_generate(int argc, char** argv);
int cmd_render(int argc, char** argv);
int cmd_count(int argc, char** argv);
int cmd_check(int argc, char** argv);
}  // namespace app
