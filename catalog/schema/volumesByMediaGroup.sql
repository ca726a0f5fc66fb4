-- The volumes of a media group, read when a cloud laptop's stream is given its
-- magnetic volume.
CREATE INDEX IF NOT EXISTS MMVolume_MediaGroupId ON MMVolume (MediaGroupId, VolumeId);
