/*
 * Pairs the name of each fuzz target with the function that runs it, as one table for callers to
 * search or walk.
 */
#include "FuzzHarness.h"

const std::vector<SFuzzTarget>& FuzzTargets() {
    // Built on the first call and kept until exit, so a returned reference stays valid between
    // calls.
    static const std::vector<SFuzzTarget> targets = {
        {"ini", FuzzIniDocument},
        {"settings", FuzzSettingsFiles},
        {"textfile", FuzzTextFile},
        {"textformat", FuzzTextFormat},
        {"zop_answer", FuzzZopAnswer},
        {"pdu", FuzzPdu},
        {"frame_plain", FuzzFramePlain},
        {"frame_encrypted", FuzzFrameEncrypted},
        {"base64", FuzzBase64},
        {"urlencode", FuzzUrlEncode},
        {"datetime", FuzzDateTime},
        {"verify_result", FuzzVerifyResult},
        {"goods_csv", FuzzGoodsCsv},
        {"desc_html", FuzzDescPictureHtml},
        {"autologin_request", FuzzAutoLoginRequest},
        {"gif_frames", FuzzGifFrames},
        {"zvq_link", FuzzPictureSpaceLinks},
    };
    return targets;
}
