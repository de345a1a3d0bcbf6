// Ending the process at once, without tearing down windows or saving anything.
#pragma once

[[noreturn]] void exit_process(int code);
