// The personal-info strip's picture buttons: PNG resources (type "PNG").
#pragma once

#define IDP_FRIENDS_NORMAL 215
#define IDP_FRIENDS_HOVER 216
#define IDP_FRIENDS_PRESSED 217
#define IDP_FRIENDS_DISABLED 218
#define IDP_SETTINGS_NORMAL 219
#define IDP_SETTINGS_HOVER 220
#define IDP_SETTINGS_PRESSED 221
#define IDP_SETTINGS_DISABLED 222
