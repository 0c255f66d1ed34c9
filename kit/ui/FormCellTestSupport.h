// A fixture for form cells under test: a key window on the main screen and
// the form checks the test gives. Its TearDown ends any editing, forgets the
// checks and leaves the application and the device as a fresh test finds
// them, before the test's own destructor lets go of its documents.
#pragma once

#include <gtest/gtest.h>

#include "kit/ui/FormFieldValidator.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIResponder.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"

class FormCellTest : public ::testing::Test {
protected:
    // The checks are only remembered here: a member of the derived test,
    // not yet made, may be given.
    explicit FormCellTest(const FormFieldValidator* checks)
    {
        FormFieldValidator::setShared(checks);
        window = makeRef<UIWindow>(UIScreen::mainScreen()->bounds());
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        if (UIResponder* responder = UIResponder::currentFirstResponder())
            responder->resignFirstResponder();
        FormFieldValidator::setShared(nullptr);
        window.reset();
        UIApplication::sharedApplication()->reset();
        UIDevice::currentDevice()->setProfile(UIDeviceProfile::phone());
    }

    Ref<UIWindow> window;
};
