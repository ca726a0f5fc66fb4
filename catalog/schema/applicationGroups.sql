-- The application groups of application types, as the client backup times
-- read them: group 22 holds the types whose backup sets' jobs that list shows.
CREATE TABLE IF NOT EXISTS App_AppTypeGroupAssoc (
    appGroupId INTEGER NOT NULL DEFAULT 0,
    appTypeId INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (appGroupId, appTypeId)
);
