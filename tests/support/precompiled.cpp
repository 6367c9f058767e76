// Nothing of its own: the target of this file makes the precompiled GoogleTest header that every
// test binary reuses.
