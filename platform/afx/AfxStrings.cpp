/*
 * Pairs the mail-support ids with their texts in a constant table and hands it to a registration
 * object during static initialisation.
 */
#include "platform/afx/AfxStrings.h"

#include "platform/internal/Resources.h"

namespace {

const platform::StringTableEntry kFrameworkStrings[] = {
    {AFX_IDP_FAILED_MAPI_LOAD, "Unable to load mail system support."},
    {AFX_IDP_INVALID_MAPI_DLL, "Mail system DLL is invalid."},
    {AFX_IDP_FAILED_MAPI_SEND, "Send Mail failed to send message."},
};

const platform::StringTableRegistration kRegistration(kFrameworkStrings);

}  // namespace
