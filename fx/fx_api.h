// Export macro of the window framework: fx.dll exports its classes, every
// other module imports them.
#pragma once

#ifdef FX_BUILDING_DLL
#define FX_API __declspec(dllexport)
#else
#define FX_API __declspec(dllimport)
#endif
