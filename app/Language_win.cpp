/*
 * Tells whether the user's Windows display language is Japanese, in any regional variant.
 */
#include "app/Language.h"

#include <windows.h>

namespace lv {

bool UserLanguageIsJapanese() {
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
}

} // namespace lv
