/*
 * Turns the state record into the one screen to show, and a screen into its text name. The first
 * matching test decides, so the order of the tests is the rule.
 */
#include "engine/engine_state.h"

Screen screenFor(const EngineState& state) {
    if (!state.ready) return Screen::Wait;
    if (state.storeError) return Screen::LocalData;
    const bool storeChosen = state.auth && state.auth->seller_id && !state.auth->seller_id->empty();
    if (!storeChosen || !state.fiscal) return Screen::SignIn;
    // Comes before the operator test, so a revoked device shows this screen even while someone is
    // signed in.
    if (state.book && state.book->revoked) return Screen::Revoked;
    if (state.book && state.operator_) return Screen::Main;
    if (state.book) return Screen::Lock;
    return Screen::Registration;
}

const char* screenName(Screen screen) {
    switch (screen) {
        case Screen::Wait:
            return "wait";
        case Screen::LocalData:
            return "local_data";
        case Screen::SignIn:
            return "sign_in";
        case Screen::Revoked:
            return "revoked";
        case Screen::Registration:
            return "registration";
        case Screen::Lock:
            return "lock";
        case Screen::Main:
            return "main";
    }
    return "wait";
}
