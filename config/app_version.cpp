// The program's fixed texts, with the version text the build passes in. Its
// own file, so that a build with another version (the start-up failure test)
// compiles only this one again.
#include "app_context.h"

#ifndef LYRVAN_APP_VERSION
#error "LYRVAN_APP_VERSION must be defined by the build"
#endif

namespace lyrvan::config {

const ContextTexts& fixed_context_texts() {
    static const ContextTexts kTexts{LYRVAN_APP_VERSION, "http://localhost:5175/", kMainWindowLabel};
    return kTexts;
}

}  // namespace lyrvan::config
