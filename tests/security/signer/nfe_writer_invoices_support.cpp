// The invoices of the NF-e writer's tests, built by the writer tests' own
// helpers, so the signer signs exactly what those tests write.
#include "serialization/writer/nfe_writer_support.cpp"
