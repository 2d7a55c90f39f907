// The one source of a target that exists only to compile a precompiled header that other targets reuse.
