// What the IDE and a kernel process agree on: how the kernel is started and the frames they exchange.
//
// The IDE starts the program again with kKernelArgument. The kernel finds its end of a socket at
// kSocketFd and two pipes whose read ends the IDE keeps: the interpreter's own output at
// kInterpreterOutputFd and, during a run, the process's standard output and error at
// kCapturedOutputFd. Output thus reaches the IDE as it is written, and what a run printed before
// its kernel died is kept.
//
// Frames (JSON objects, "type" first):
//   kernel -> IDE  {"type":"ready"}                      start-up done
//   IDE -> kernel  {"type":"run","id":N,"code":...,"folder":...}
//   IDE -> kernel  {"type":"cancel","id":N}              stop that run through the interpreter
//   kernel -> IDE  {"type":"result","id":N,"error":text|null,"retire":bool}
//                  "retire": a goroutine could not be ended; the kernel should be replaced.
//   IDE -> kernel  {"type":"notebook","id":N,"notebook":...,"key":...,"mode":M,"index":I,"folder":...}
//   kernel -> IDE  {"type":"cell","id":N,"result":{...},"output_end":B}   a finished cell, before the result
//                  "output_end": how many bytes the kernel had written to kInterpreterOutputFd in all
//                  when it sent the frame, so the IDE knows which output came after the cell even when
//                  the kernel ran ahead (and then died) before the IDE read the frame.
#pragma once

#include <string_view>

namespace brimvale::kernel {

inline constexpr std::string_view kKernelArgument = "--kernel";
inline constexpr int kSocketFd = 3;
inline constexpr int kInterpreterOutputFd = 4;
inline constexpr int kCapturedOutputFd = 5;

// Set only by tests: lets a run (a script holding the directive, a notebook cell printing it) ask
// its kernel to crash (see kernel_main.cpp).
inline constexpr std::string_view kTestHooksVariable = "BRIMVALE_KERNEL_TEST_HOOKS";
inline constexpr std::string_view kTestCrashDirective = "//brimvale-kernel-test:crash";

}  // namespace brimvale::kernel
