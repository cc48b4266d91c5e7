// The code part of fx_test_module.dll, which the tests load for its
// resources only.
extern "C" int FxTestModuleMarker()
{
    return 1;
}
