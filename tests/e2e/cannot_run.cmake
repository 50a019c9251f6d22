# A window test that cannot run on this machine: it fails and says why (WHY).
message(FATAL_ERROR "${WHY}")
