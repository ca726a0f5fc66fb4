-- A library's name and the threshold percentage of its space that media
-- agents are told, kept beside MMLibrary (whose rows older catalogues already
-- hold); a library without a row here has no name and threshold 0.
CREATE TABLE IF NOT EXISTS MMLibraryProperties (
    LibraryId INTEGER PRIMARY KEY,
    LibraryName VARCHAR(255) NOT NULL DEFAULT '',
    ThresholdPercentage INTEGER NOT NULL DEFAULT 0
);

-- The regions of cloud vendors that copies map a subclient's data between.
CREATE TABLE IF NOT EXISTS App_CloudVendorRegion (
    id INTEGER PRIMARY KEY,
    name VARCHAR(1024) NOT NULL DEFAULT '',
    code VARCHAR(1024) NOT NULL DEFAULT ''
);
