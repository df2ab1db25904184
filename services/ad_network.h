#pragma once
// The store links and the feedback mail. The mail goes through the mail
// plugin of the Android bridge (on the desktop: a mailto: address); the
// store pages open with the system's URL handler.
#include <string>

#include "platform/engine/behaviour.h"

namespace bf {

class AdNetwork : public Behaviour {
    BF_BEHAVIOUR(AdNetwork)
public:
    void operations(Operations& o) override { o.op("rateUsLink", [] { rateUsLink(); }); }

    static const char* const EMAIL_SUBJECT;
    static const char* const EMAIL_ID;

    static void SendFeedbackMail();
    static void moreAppsLink();
    // The game's own page in the store, in English.
    static void rateUsLink();
    static std::string rateUsUrl(const std::string& packageName);
};

}  // namespace bf
