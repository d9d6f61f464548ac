// The crash report: what a fault on the game thread leaves in the user's documents folder, and
// the guard around the game thread that writes it and tells the user.
#pragma once

#include "platform/crash/crash.h"

class CrashReport {
 public:
  static constexpr const char* kFileName = "DUVARURIDAZOdump.txt";

  // Finds the folder of the report (documents, else desktop, else the current folder). Done
  // before the guard is needed: nothing may be looked up once a fault has happened.
  static void Prepare();
  // The display title shown in the report and the box (CP932, as the start-up definition
  // holds it).
  static void SetDisplayTitle(const char* title);
  // The UTF-8 title kept for the report.
  static const char* GetDisplayTitle();
  // The OS path the report is appended to.
  static const char* GetPath();

  // Opens the file for appending and writes the header with the application line; when it
  // cannot be opened, every later write is skipped.
  static void Open(const char* applicationLine);
  // The registers, the stack words and the frame chain; every read is tested first.
  static void WriteContext(const plat::FaultContext& context);
  static void Close();
};

// Runs body(arg) on the calling thread (the game thread) under the guard. When a fault escapes
// it, the report is appended, the "Exception" box is shown and the process ends at once with
// status 0 (no destructors run); otherwise the result is the body's.
int RunWithCrashGuard(int (*body)(void*), void* arg);
