// A host program without the automation entry: passive mode loads it and finds nothing to call.
extern "C" __attribute__((visibility("default"))) int EntrylessTessalyHostVersion() {
    return 1;
}
