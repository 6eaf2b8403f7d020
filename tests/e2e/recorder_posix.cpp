// Linux starts a program with its argument vector alone: there is no command line to record.
const char* received_command_line() {
  return nullptr;
}

int record(int argc, char** argv);

int main(int argc, char** argv) {
  return record(argc, argv);
}
