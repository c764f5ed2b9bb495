#include "start/entry.h"
#include "value/output.h"

#include <cstdlib>

// brix takes no arguments: it runs main.BRIX in the working directory, or on
// a first start writes the built-in shell there.
int main() {
    int status = brix::start::runOnLargeStack();
    brix::value::output::flush();
    // Leave at once: the values still alive need no tidying up.
    std::_Exit(status);
}
