// The store route of a program Windows started without a package (as the
// tests are): buscar_actualizacion's answer is all false and
// instalar_actualizacion refuses with "sin_store", without any store call.

#include <gtest/gtest.h>

#include "host/store_updates.h"

TEST(StoreUpdates, AnUnpackagedProgramAnswersNoStore) {
    EXPECT_FALSE(host::runsAsStorePackage());
    const host::StoreCheckResult result = host::storeCheck();
    EXPECT_FALSE(result.store);
    EXPECT_FALSE(result.disponible);
    EXPECT_FALSE(result.obligatoria);
    try {
        host::storeInstall();
        ADD_FAILURE() << "storeInstall answered";
    } catch (const host::HostError& e) {
        EXPECT_STREQ(e.what(), "sin_store");
    }
}
