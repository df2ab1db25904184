#pragma once
// The whole program: command line, engine, backend, frame loop, report.
namespace bf {
int runApp(int argc, char** argv);
}  // namespace bf
