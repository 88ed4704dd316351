// The framework's own string table: the texts it shows for its mail support.
#pragma once

#define AFX_IDP_FAILED_MAPI_LOAD 0xF190  // 61840
#define AFX_IDP_INVALID_MAPI_DLL 0xF191  // 61841
#define AFX_IDP_FAILED_MAPI_SEND 0xF192  // 61842
