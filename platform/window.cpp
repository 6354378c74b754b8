// placeholder until this part of the platform is written
