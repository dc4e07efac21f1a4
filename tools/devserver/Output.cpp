/*
 * Writes each text and its newline to stdout, then flushes before returning.
 */
#include "tools/devserver/Output.h"

#include <cstdio>

namespace pexadu::devserver {

void StdoutOutput::line(const std::string& text)
{
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace pexadu::devserver
