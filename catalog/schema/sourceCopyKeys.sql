-- Data keys of secondary copies still wrapped under their source copy's RSA
-- key (encRSA bit 0x4), and for archive file copies not yet re-keyed for
-- their copy (flags bit 0x1000 clear): the re-keying batch walks only these,
-- however many archive files the copies hold.
CREATE INDEX IF NOT EXISTS archFileCopy_sourceWrapped ON archFileCopy (archCopyId)
    WHERE (encRSA & 4) <> 0 AND (flags & 4096) = 0;
CREATE INDEX IF NOT EXISTS archFileSIDBKeys_sourceWrapped ON archFileSIDBKeys (archCopyId)
    WHERE (encRSA & 4) <> 0;
